// The runner: what the executable's main() does around the program.  It
// reads the options (the program itself reads none), sets up the backend,
// the key script, the trace, the screenshots and drive C:, runs the
// program and ends the run.
//
//   --video=window|terminal|headless   how to show the screen
//   --scale=N        window: whole multiples of 640 x 400 (default: 4:3)
//   --volume=N       speaker loudness 0..100; --mute: no sound device
//   --keys=FILE      keys to type first (the key script format: keyscript.h)
//   --trace=FILE     write the JSON Lines trace of the run
//   --png-dir=DIR    a PNG of the screen at every key read
//   --png-waits      with --png-dir, a PNG at every wait too
//   --drive-c=DIR    the folder that stands for drive C:
//   --help           the list of options
//
// The folder for drive C: is --drive-c, else $TALO_DRIVE_C, else the
// default of default_drive_c(); it is made when missing.
#pragma once

namespace pf {

// Exit status: the program's own (0), 0 after --help, 2 when an option,
// the key script, a folder, drive C:'s files, the backend or the run's
// own output (the trace, the key record, the pictures: a full disk) cannot
// be used, 3 when a result could not be stored (result_not_stored).
int run_main(int argc, char** argv, int (*program)());

}  // namespace pf
