// The steps that open output files and move media from the inputs to the outputs. Until they are
// written, a run that names an output file fails at the output's opening and every step below
// reports that it cannot work; the option layer, the inputs and the clean-up are complete.
#include "ReUse/HulFFMpeg/FFMpeg.h"

int CFFmpeg_opt::open_output_file(OptionsContext*, const char* filename, CFFmpeg_opt*, CFFMpeg*) {
  fflog(nullptr, AV_LOG_ERROR, "%s: output files cannot be written by this engine yet\n", filename);
  return AVERROR(ENOSYS);
}

int CFFmpeg_opt::open_output_file_params(OptionsContext* o, const char* filename, CFFmpeg_opt* layer,
                                         CFFMpeg* engine) {
  return open_output_file(o, filename, layer, engine);
}

int CFFMpeg::transcode() { return AVERROR(ENOSYS); }

int CFFMpeg::transcode_init() { return AVERROR(ENOSYS); }

int CFFMpeg::reap_filters_prime() { return AVERROR(ENOSYS); }

void CFFMpeg::flush_encoders() {}

int CFFMpeg::WriteStreamFrame(uint8_t*[8], int[8], int, int) { return AVERROR(ENOSYS); }
