#!/usr/bin/env python3
"""Type one key on the X server of $DISPLAY, as a keyboard does (XTest):
press and release.  Usage: x11-key.py KEYSYM   (for example Return)"""
import ctypes
import ctypes.util
import sys

x = ctypes.CDLL(ctypes.util.find_library("X11"))
xt = ctypes.CDLL(ctypes.util.find_library("Xtst"))
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XStringToKeysym.restype = ctypes.c_ulong
x.XStringToKeysym.argtypes = [ctypes.c_char_p]
x.XKeysymToKeycode.restype = ctypes.c_ubyte
x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XFlush.argtypes = [ctypes.c_void_p]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
xt.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

d = x.XOpenDisplay(None)
if not d:
    sys.exit("cannot open the display")
code = x.XKeysymToKeycode(d, x.XStringToKeysym(sys.argv[1].encode()))
xt.XTestFakeKeyEvent(d, code, 1, 0)
xt.XTestFakeKeyEvent(d, code, 0, 0)
x.XFlush(d)
x.XCloseDisplay(d)
