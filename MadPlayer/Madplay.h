// The library's entry points. Each takes an argument count and a list shaped like a command line
// (element 0 a program name, then options, then the file), parses it into a player record, sets
// the record's mode and runs the player over one MP3 file or one buffer of MP3 bytes. Beside
// playback the modes answer frame-exact questions without decoding audio: where the frame holding
// a time starts, how long a file plays, which tag bytes lead it.
//
// Options are parsed with GNU getopt_long semantics, argument permutation included: the list is
// reordered so that the file names stand last, whatever their place was. The library keeps
// process-wide state (MadplayPlayer.h): only one entry may run at a time in the whole process.
#pragma once

#include "MadPlayer/MadplayPlayer.h"

// Parses the list into the record (every entry calls it first). 1; 0 when the list is refused
// (an option's value that is not valid, after its message on the standard error stream): the
// entries then run nothing and report failure.
int MadplaySetup(int argc, const char** argv, MadplayPlayer* player);

// Every entry refuses a list that MadplaySetup refuses: the status 4, the offset -1 or the time 0.
//
// Plays the last element through the sound device. 0, or 4 when the run failed.
int MadplayPlay(int argc, const char** argv);
// The same without reading the file's ID3 tags through the tag library first.
int MadplayPlayFileNoTags(int argc, const char** argv);
// Plays one buffer of MP3 bytes on the player kept at *kept (made by the first call). 0; 4 when
// the start of a new player failed; 255 when the record cannot be allocated. The bytes are read
// during the call only; a frame cut by the end of one buffer continues in the next.
int MadplayPlayBuffer(int argc, const char** argv, MadplayPlayer** kept, const unsigned char* data, uint32_t length);
// Frees the kept buffer player and sets the pointer to null.
void MadplayFreeBufferPlayer(MadplayPlayer** kept);
// The byte position of the first audio frame whose end lies at or after the start time ("-s"):
// the bytes consumed when no frame passes the start, -1 when the file cannot be opened.
int32_t MadplayFindByteOffset(int argc, const char** argv);
// The same, reading the descriptor when it is not 0 (it is closed at the end).
int32_t MadplayFindByteOffsetEx(int fd, int argc, const char** argv);
// Writes the ID3 tags met before the frame that passes the start time to the "-o" path (after its
// "type:" prefix); the input is element 7 of the parsed list. 0, or 4 when the run failed.
int MadplayCopyRangeToFile(int argc, const char** argv);
int MadplayModeScan4(int argc, const char** argv);
int MadplayModeScan5(int argc, const char** argv);
// Whole seconds of the summed frame durations of element 1; 0 when nothing was decoded.
int MadplayGetTotalTime(int argc, const char** argv);

// "%s: " with the program name, the message and a newline on the standard error stream.
void MadplayWarn(const char* format, ...);
// The same for a fatal fault of the argument list, which is then refused (MadplaySetup gives 0).
// The process goes on: a library never ends its host.
void MadplayDie(const char* format, ...);

// Time texts: terms of [+-]h:m:s[.fraction] or [+-]samples/rate, added up (1:00-0.5 is 59.5 s).
int MadplayParseTime(const char* text, mad_timer_t* time);
mad_timer_t MadplayGetTime(const char* text, bool positive, const char* label);
// A number, an optional "dB".
int MadplayParseDecibels(const char* text, double* db);
double MadplayGetDecibels(const char* text);
// A number, an optional 'k', an optional "Hz".
int MadplayParseHertz(const char* text, double* hertz);
unsigned MadplayGetHertz(const char* text);
