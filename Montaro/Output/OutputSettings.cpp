/*
 * Fills the plain output settings record from the wizard's texts. Heap texts are replaced through
 * one function that also frees the old one, fixed arrays are cut and padded with zeros, and the
 * encoder list texts are parsed into numbers. Null records and fields are ignored.
 */
#include "Montaro/Output/OutputSettings.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

void ClearOutputSettings(OutputSettings* settings) {
  // Heap texts are not freed here, so FreeOutputTexts has to come first on a record that owns
  // some.
  if (settings) std::memset(static_cast<void*>(settings), 0, sizeof(*settings));
}

void FreeOutputTexts(OutputSettings* settings) {
  if (!settings) return;
  SetOutputText(&settings->description, CString());
  SetOutputText(&settings->tags, CString());
}

void SetOutputText(char** field, const CString& text) {
  if (!field) return;
  delete[](*field);
  *field = nullptr;
  if (text.IsEmpty()) return;
  const size_t length = static_cast<size_t>(text.GetLength());
  *field = new char[length + 1];
  std::memcpy(*field, text.GetString(), length + 1);
}

void CopyOutputText(char* field, size_t fieldSize, const CString& text) {
  if (!field || fieldSize == 0) return;
  // A 4-byte field leaves 3 bytes for text: "ab" plus a two-byte letter and more would end inside
  // that letter, so only "ab" is copied.
  size_t length = std::min(static_cast<size_t>(text.GetLength()), fieldSize - 1);
  // A cut never splits a UTF-8 character.
  while (length > 0 && length < static_cast<size_t>(text.GetLength()) &&
         (static_cast<unsigned char>(text.GetString()[length]) & 0xC0) == 0x80)
    --length;
  std::memcpy(field, text.GetString(), length);
  std::memset(field + length, 0, fieldSize - length);
}

int32_t LeadingInt(const char* text) {
  if (!text) return 0;
  errno = 0;
  long long value = std::strtoll(text, nullptr, 10);
  // strtoll itself stops at the 64-bit limits, so even longer digit runs end up clamped here.
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

void WriteEncoderChoice(OutputSettings* settings, const EncoderChoice& choice) {
  if (!settings) return;
  CopyOutputText(settings->videoEncoder, choice.videoEncoder);
  settings->frameRate = static_cast<float>(std::atof(choice.frameRate));
  CString before = choice.resolution, after = choice.resolution;
  const int star = choice.resolution.Find('*');
  // "1280*720" has its star at 4, giving "1280" and "720".
  if (star >= 0) {
    before = choice.resolution.Left(star);
    after = choice.resolution.Mid(star + 1);
  } else {
    before.Empty();
  }
  settings->width = LeadingInt(before.Trim());
  settings->height = LeadingInt(after.Trim());
  settings->videoBitrate = LeadingInt(choice.videoBitrate);
  CopyOutputText(settings->audioEncoder, choice.audioEncoder);
  settings->sampleRate = LeadingInt(choice.sampleRate);
  CString count = choice.channels;
  const int blank = count.Find(' ');
  if (blank >= 0) count = count.Left(blank);
  settings->channels = static_cast<int8_t>(LeadingInt(count.Trim()));
  settings->audioBitrate = LeadingInt(choice.audioBitrate);
}
