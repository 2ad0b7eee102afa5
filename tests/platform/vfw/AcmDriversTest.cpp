// The audio compression manager of the AVI layer: its one driver, the PCM converter, with its
// details and formats; handles that are closed or made up, and callers that stop early.
#include <gtest/gtest.h>

#include <vector>

#include "platform/vfw/Msacm.h"
#include "platform/vfw/Vfw.h"

namespace {

// The instance value carries the address of the caller's vector, so that vector must outlive the
// enumeration. TRUE asks for the next driver. The ids gathered here are used later to read the
// details and to open the driver.
BOOL CollectDriver(HACMDRIVERID id, DWORD_PTR instance, DWORD support) {
  reinterpret_cast<std::vector<std::pair<HACMDRIVERID, DWORD>>*>(instance)->emplace_back(id, support);
  return TRUE;
}

struct Formats {
  std::vector<WAVEFORMATEX> seen;
  // Far above the 20 formats the converter lists, so by default the callback does not end the
  // listing.
  size_t stopAfter = 1000;
};

BOOL CollectFormat(HACMDRIVERID, LPACMFORMATDETAILSA details, DWORD_PTR instance, DWORD) {
  auto* f = reinterpret_cast<Formats*>(instance);
  // Copies the fixed part of the format, because pwfx points into one buffer that the test hands
  // over for the whole enumeration.
  f->seen.push_back(*details->pwfx);
  // Compared after the push: with stopAfter 2 the first call gives 1 < 2 and goes on, the second
  // gives 2 < 2 and stops, so two formats are kept.
  return f->seen.size() < f->stopAfter;
}

TEST(AcmDrivers, ThePcmConverterListsTheUncompressedFormats) {
  std::vector<std::pair<HACMDRIVERID, DWORD>> drivers;
  ASSERT_EQ(acmDriverEnum(CollectDriver, reinterpret_cast<DWORD_PTR>(&drivers), ACM_DRIVERENUMF_DISABLED),
            MMSYSERR_NOERROR);
  ASSERT_EQ(drivers.size(), 1u);
  EXPECT_EQ(drivers[0].second, ACMDRIVERDETAILS_SUPPORTF_CONVERTER);
  DWORD count = 0;
  EXPECT_EQ(acmMetrics(nullptr, ACM_METRIC_COUNT_DRIVERS, &count), MMSYSERR_NOERROR);
  EXPECT_EQ(count, 1u);

  ACMDRIVERDETAILS details{};
  details.cbStruct = sizeof details;
  ASSERT_EQ(acmDriverDetails(drivers[0].first, &details, 0), MMSYSERR_NOERROR);
  EXPECT_STREQ(details.szShortName, "PCM");
  EXPECT_EQ(details.cbStruct, sizeof details);
  // A caller's shorter structure is filled up to its size only.
  ACMDRIVERDETAILS part{};
  // Eight bytes reach just past cbStruct and fccType, so the short name must keep the zero it was
  // initialised with.
  part.cbStruct = 8;
  ASSERT_EQ(acmDriverDetails(drivers[0].first, &part, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(part.cbStruct, 8u);
  EXPECT_EQ(part.szShortName[0], '\0');

  HACMDRIVER driver = nullptr;
  ASSERT_EQ(acmDriverOpen(&driver, drivers[0].first, 0), MMSYSERR_NOERROR);
  DWORD largest = 0;
  ASSERT_EQ(acmMetrics(reinterpret_cast<HACMOBJ>(driver), ACM_METRIC_MAX_SIZE_FORMAT, &largest), MMSYSERR_NOERROR);
  // CollectFormat reads a whole WAVEFORMATEX from the buffer, which is sized from this answer.
  ASSERT_GE(largest, sizeof(WAVEFORMATEX));
  std::vector<BYTE> buffer(largest);
  ACMFORMATDETAILS format{};
  format.cbStruct = sizeof format;
  format.pwfx = reinterpret_cast<LPWAVEFORMATEX>(buffer.data());
  format.cbwfx = largest;
  format.dwFormatTag = WAVE_FORMAT_UNKNOWN;
  Formats all;
  ASSERT_EQ(acmFormatEnum(driver, &format, CollectFormat, reinterpret_cast<DWORD_PTR>(&all), 0), MMSYSERR_NOERROR);
  ASSERT_EQ(all.seen.size(), 20u);  // five rates, two depths, mono and stereo
  const WAVEFORMATEX& first = all.seen.front();
  EXPECT_EQ(first.wFormatTag, WAVE_FORMAT_PCM);
  EXPECT_EQ(first.nSamplesPerSec, 8000u);
  EXPECT_EQ(first.nChannels, 1);
  EXPECT_EQ(first.wBitsPerSample, 8);
  EXPECT_EQ(first.nAvgBytesPerSec, 8000u);
  const WAVEFORMATEX& last = all.seen.back();
  EXPECT_EQ(last.nSamplesPerSec, 48000u);
  EXPECT_EQ(last.nChannels, 2);
  EXPECT_EQ(last.nBlockAlign, 4);
  // Two channels of 16 bits make a block of 4 bytes, and 48000 blocks a second give 192000 bytes.
  EXPECT_EQ(last.nAvgBytesPerSec, 192000u);
  // The caller's own structure is filled for each format, so after the listing it still describes
  // the last one.
  EXPECT_STREQ(format.szFormat, "48.000 kHz, 16 Bit, Stereo");
  // A callback that answers FALSE ends the listing; a tag that is not PCM lists nothing.
  Formats two;
  two.stopAfter = 2;
  acmFormatEnum(driver, &format, CollectFormat, reinterpret_cast<DWORD_PTR>(&two), 0);
  EXPECT_EQ(two.seen.size(), 2u);
  Formats none;
  format.dwFormatTag = 85;
  // The flag makes the tag a filter. Finding no match still counts as success.
  EXPECT_EQ(
      acmFormatEnum(driver, &format, CollectFormat, reinterpret_cast<DWORD_PTR>(&none), ACM_FORMATENUMF_WFORMATTAG),
      MMSYSERR_NOERROR);
  EXPECT_TRUE(none.seen.empty());
  // Too small a format buffer is refused.
  format.cbwfx = 4;
  EXPECT_EQ(acmFormatEnum(driver, &format, CollectFormat, reinterpret_cast<DWORD_PTR>(&none), 0), MMSYSERR_INVALPARAM);

  EXPECT_EQ(acmDriverClose(driver, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(acmDriverClose(driver, 0), MMSYSERR_INVALHANDLE);
  // The right size is put back so that the next refusal can come from the closed handle alone.
  format.cbwfx = largest;
  EXPECT_EQ(acmFormatEnum(driver, &format, CollectFormat, 0, 0), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(acmMetrics(reinterpret_cast<HACMOBJ>(driver), ACM_METRIC_MAX_SIZE_FORMAT, &largest), MMSYSERR_INVALHANDLE);
  HACMDRIVERID madeUp = reinterpret_cast<HACMDRIVERID>(uintptr_t{0x1234});
  EXPECT_EQ(acmDriverDetails(madeUp, &details, 0), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(acmDriverOpen(&driver, madeUp, 0), MMSYSERR_INVALHANDLE);
  // Before this failed open the variable still held the closed handle, so null shows that the call
  // cleared it.
  EXPECT_EQ(driver, nullptr);
  EXPECT_EQ(acmDriverEnum(nullptr, 0, 0), MMSYSERR_INVALPARAM);
}

TEST(AcmDrivers, TheVideoCompressorsAreListedByIndex) {
  ICINFO info{};
  ASSERT_TRUE(ICInfo(ICTYPE_VIDEO, 0, &info));
  EXPECT_EQ(info.fccHandler, mmioFOURCC('m', 's', 'v', 'c'));
  // A small number as handler is taken as an index. Index 0 is the one compressor, and index 1
  // marks the end of the list.
  EXPECT_FALSE(ICInfo(ICTYPE_VIDEO, 1, &info));
}

}  // namespace
