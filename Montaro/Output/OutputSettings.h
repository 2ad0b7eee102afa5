// The wizard's handling of the output settings record (the record itself lives with the engine
// that reads it): clearing it, its heap and fixed texts, and the reading of the encoder lists.
#pragma once

#include "ReUse/HulTimeline/OutputSettings.h"
#include "platform/base/base.h"

// Fills the record with zero bytes (every text empty, every number 0, every pointer null).
void ClearOutputSettings(OutputSettings* settings);
// Frees the heap texts `description` and `tags` and sets them to null.
void FreeOutputTexts(OutputSettings* settings);
// Replaces one of the record's heap texts: the old text is freed; a new one of the text's length
// plus one is allocated, or the pointer stays null for an empty text.
void SetOutputText(char** field, const CString& text);
// Copies a text into one of the record's fixed arrays; a longer text is cut to the array's size
// less its terminator.
void CopyOutputText(char* field, size_t fieldSize, const CString& text);
template <size_t N>
void CopyOutputText(char (&field)[N], const CString& text) {
  CopyOutputText(field, N, text);
}

// The current item texts of the eight encoder lists of a profile page.
struct EncoderChoice {
  CString videoEncoder, frameRate, resolution, videoBitrate;
  CString audioEncoder, sampleRate, channels, audioBitrate;
};
// The Next step's reading of the encoder lists into the record: the encoder texts as they stand;
// the frame rate as a decimal; the resolution cut at its first "*" into width and height (each
// part trimmed, an item without a star giving width 0 and the whole text as height); the bit
// rates and the sample rate as leading integers; the channel count as the leading integer of the
// text before its first blank.
void WriteEncoderChoice(OutputSettings* settings, const EncoderChoice& choice);

// The C library's leading-integer reading: blanks skipped, an optional sign, digits up to the
// first other character; 0 when there is none. Values beyond 32 bits are clamped.
int32_t LeadingInt(const char* text);
