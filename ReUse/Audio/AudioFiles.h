// File access of the audio engine: lengths, positioned writes that never truncate, and a
// sequential writer through a kept handle. The handle is this module's own (a C stream), closed
// with CloseAudioFile.
#pragma once

#include "platform/base/WinTypes.h"

namespace audio_files {

// The file's size in bytes (low 32 bits); 0 when it is missing or cannot be opened.
uint32_t GetFileLength(const char* path);
// Writes size bytes at offset (0 = start, -1 = end, above 0 = that position); the file is created
// when missing and never truncated. Answers offset + bytes written, -1 when nothing can be written.
int WriteFileAt(const char* path, const void* buffer, int offset, uint32_t size);
// Sequential writer: with a null handle opens path at *offset (as WriteFileAt); writes size
// bytes, adds the bytes written to *offset and *written, and answers the handle, left open. Null
// when the buffer or path is null or the file does not open.
HANDLE WriteFileChunk(HANDLE file, const char* path, const void* buffer, int* offset, uint32_t size, DWORD* written);
void CloseAudioFile(HANDLE file);
// Makes a file with a name that is not in use yet: "<folder>/<number><suffix>", the number starting
// at `first` and raised while the name is taken; false (path empty) when none can be made.
bool CreateUniqueFile(const char* folder, unsigned first, const char* suffix, char* path, size_t pathSize);

}  // namespace audio_files
