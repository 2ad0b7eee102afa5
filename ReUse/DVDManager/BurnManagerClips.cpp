// Still-picture clips of the disc road: a picture encoded as a short MPEG video, joined with a
// sound file when one is given. Every intermediate file lies in the temporary folder and is
// removed again; the clip replaces the output only once it is complete.
#include <cstring>
#include <memory>
#include <vector>

#include "ReUse/DVDManager/BurnManager.h"
#include "ReUse/FileManager.h"
#include "ReUse/GdiplusDrawing.h"
#include "ReUse/HulFFMpeg/DLLManager.h"
#include "ReUse/HulFFMpeg/MediaWriter.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Time.h"

namespace {

constexpr int kBitRate = 4000000;
constexpr int kMpeg1VideoEntry = 1;  // the codec table's entry of MPEG-1 video

// A name in the temporary folder made of the tick count, with the ending given.
CString TempName(const CString& tempFolder, const CString& ending) {
  CString path;
  path.Format("%s/%u%s", tempFolder.GetString(), static_cast<unsigned>(GetTickCount()), ending.GetString());
  return path;
}

void DeleteIfPresent(const CString& path) {
  if (CFileManager::FileExists(path)) ::DeleteFileA(path);
}

// Removes the listed files when the object goes.
struct TempFiles {
  std::vector<CString> paths;
  // A name in the temporary folder that no file has yet, listed for removal.
  CString Add(const CString& tempFolder, const CString& ending) {
    const CString path = TempName(tempFolder, ending);
    DeleteIfPresent(path);
    paths.push_back(path);
    return path;
  }
  ~TempFiles() {
    for (const CString& path : paths) DeleteIfPresent(path);
  }
};

EncoderParams StillParams(float frameRate, int width, int height) {
  EncoderParams params;
  std::memset(&params, 0, sizeof params);
  std::memcpy(&params.v[66], &frameRate, sizeof(float));
  params.v[67] = width;
  params.v[68] = height;
  params.v[69] = kBitRate;
  return params;
}

// The picture at path stretched to width x height, as 32-bit pixels described by `data`; the
// answer owns them (data.Scan0) and is null when the picture cannot be read.
std::unique_ptr<BYTE[]> ReadStill(const CString& path, int width, int height, Gdiplus::BitmapData* data) {
  *data = Gdiplus::BitmapData{};
  std::unique_ptr<Gdiplus::Image> picture(CGdiplusDrawing::LoadImageFile(path));
  if (!picture || picture->GetWidth() == 0 || picture->GetHeight() == 0) return nullptr;
  Gdiplus::Bitmap* sized = nullptr;
  CGdiplusDrawing::ResizeImage(picture.get(), width, height, &sized);
  std::unique_ptr<Gdiplus::Bitmap> owned(sized);
  if (!owned || CGdiplusDrawing::CopyBitmapPixels(owned.get(), Gdiplus::PixelFormat32bppRGB, data) == 0) return nullptr;
  return std::unique_ptr<BYTE[]>(static_cast<BYTE*>(data->Scan0));
}

// Runs the engine on the words; true when the run succeeded and wrote `output`.
bool RunEngine(const std::vector<std::string>& words, const CString& output) {
  CFFMpeg engine;
  return engine.Run(words) == 0 && CFileManager::GetFileLength(output) > 0;
}

// Puts the finished clip in place of the output.
bool PlaceClip(const CString& clip, const CString& outputPath) {
  return ::MoveFileExA(clip, outputPath, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED) != FALSE;
}

}  // namespace

int CBurnManager::MakeStillClip(CString tempFolder, CString picturePath, float, CString audioPath, CString outputPath) {
  TempFiles temps;
  const CString video = temps.Add(tempFolder, ".mpg");
  Gdiplus::BitmapData pixels;
  const std::unique_ptr<BYTE[]> owned = ReadStill(picturePath, 720, 480, &pixels);
  if (!owned) return 0;

  CMediaWriter writer;
  writer.Init("");
  if (writer.OpenVideoEncoder(GetCodecIdAt(kMpeg1VideoEntry), StillParams(25.0f, 720, 480), video) != 0) return 0;
  bool written = true;
  for (int i = 0; i < 12 && written; ++i)
    written = writer.EncodeVideoFrame(static_cast<const uint8_t*>(pixels.Scan0), pixels.Stride) == 0;
  if (!writer.CloseVideoEncoder() || !written) return 0;

  if (CFileManager::GetFileLength(audioPath) == 0) return PlaceClip(video, outputPath) ? 1 : 0;
  const CString joined = temps.Add(tempFolder, "_dvd.mpg");
  if (!RunEngine({"-i", std::string(audioPath), "-i", std::string(video), "-f", "dvd", std::string(joined)}, joined))
    return 0;
  return PlaceClip(joined, outputPath) ? 1 : 0;
}

int CBurnManager::MakeStillClipAtRate(CString tempFolder, CString picturePath, float frameRate, CString audioPath,
                                      CString outputPath) {
  TempFiles temps;
  const CString video = temps.Add(tempFolder, ".mpg");
  Gdiplus::BitmapData pixels;
  const std::unique_ptr<BYTE[]> owned = ReadStill(picturePath, 720, 536, &pixels);
  if (!owned) return 0;
  if (!(frameRate > 0)) return 0;

  // The transcode takes its streams from a sample of the clip's format: one black picture at the
  // clip's size and rate, made by the engine itself.
  const CString sample = temps.Add(tempFolder, "_sample.mpg");
  CString source;
  source.Format("color=c=black:s=720x536:r=%.3f:d=1", frameRate);
  if (!RunEngine({"-y", "-f", "lavfi", "-i", std::string(source), "-frames:v", "1", std::string(sample)}, sample))
    return 0;

  CMediaWriter writer;
  writer.Init("");
  std::snprintf(writer.m_sampleInputPath, sizeof writer.m_sampleInputPath, "%s", sample.GetString());
  const EncoderParams params = StillParams(frameRate, 720, 536);
  if (writer.OpenTranscode(&params, video) != 0) return 0;
  const bool added = writer.AddFrame(static_cast<uint8_t*>(pixels.Scan0), static_cast<int>(pixels.Width),
                                     static_cast<int>(pixels.Height), pixels.Stride, 0, 0) >= 0;
  if (!writer.FinishTranscode() || !added) return 0;

  if (!CFileManager::FileExists(audioPath)) return PlaceClip(video, outputPath) ? 1 : 0;
  // The joined clip takes the output's name ending, which gives its format.
  const CString joined = temps.Add(tempFolder, CString("_joined") + CFileManager::GetFileExtension(outputPath));
  if (!RunEngine({"-i", std::string(audioPath), "-i", std::string(video), std::string(joined)}, joined)) return 0;
  return PlaceClip(joined, outputPath) ? 1 : 0;
}
