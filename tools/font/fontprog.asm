; The font program QLX.COM: switches the VGA to 400-line 80 x 25 colour
; text and loads the program's 256 glyphs of 8 x 16 pixels.
;
; A .COM file is loaded at offset 100h with CS = DS = ES, so the glyph
; table that follows these 30 bytes of code lies at ES:011Eh.  mkfont
; writes the same bytes (tools/font/mkfont.cpp); this file documents them
; and, where nasm is installed, the font test assembles it and compares.
;
;   nasm -f bin -o fontprog.bin fontprog.asm     ; 30 bytes

        bits 16
        org 100h

        mov ax, 1202h           ; alternate select, AL = 2: 400 scan lines
        mov bl, 30h             ; subfunction 30h: scan lines of the text modes
        int 10h                 ; takes effect at the next mode set

        mov ax, 0003h           ; set mode 3: 80 x 25 colour text, screen cleared
        int 10h

        mov ax, 1110h           ; load a user font and recalculate the character height
        mov bp, table           ; ES:BP = the glyph table
        mov cx, 256             ; 256 glyphs
        xor dx, dx              ; from code 0
        mov bx, 1000h           ; BH = 16 bytes per glyph, BL = font block 0
        int 10h

        int 20h                 ; back to DOS

table:                          ; 4096 bytes: glyph c at table + 16 * c
