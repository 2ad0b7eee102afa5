// A test engine with the option context of one output file whose option group is its own, and
// readers of what options left in the context and the group's stores.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ReUse/HulFFMpeg/DLLManager.h"
#include "ReUse/HulFFMpeg/FFMpeg.h"

extern "C" {
#include <libavutil/dict.h>
}

inline std::string DictValue(AVDictionary* d, const char* key) {
  const AVDictionaryEntry* e = FFCALL(av_dict_get)(d, key, nullptr, 0);
  return e ? e->value : "<none>";
}

// "specifier=text" of a text list entry.
inline std::string SpecText(const SpecifierOpt& s) {
  return std::string(s.specifier) + "=" + reinterpret_cast<const char*>(s.u.str);
}
inline std::string Last(SpecifierOpt* list, int n) { return n ? SpecText(list[n - 1]) : "<none>"; }

class FileContextFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.m_opt.ResetOptions(engine.m_globals);
    memset(&group, 0, sizeof(group));
    engine.m_opt.init_options(&o, 0);
    o.g = &group;
  }
  void TearDown() override {
    engine.m_opt.uninit_options(&o, 0);
    FFCALL(av_dict_free)(&group.codec_opts);
    FFCALL(av_dict_free)(&group.format_opts);
    engine.exit_program();
  }
  int Apply(const char* key, const char* arg) { return parse_option(&o, key, arg, engine.m_opt.options(), &engine); }
  std::string Codec(const char* k) { return DictValue(group.codec_opts, k); }
  std::string Format(const char* k) { return DictValue(group.format_opts, k); }

  CFFMpeg engine;
  OptionGroup group;
  OptionsContext o;
};
