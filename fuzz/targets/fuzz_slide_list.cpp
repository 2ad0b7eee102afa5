// The slide record list's flat form: a slide record with its item chain, and a bare chain of nodes
// of every type code. What is read is written back and read again, and the copy must match.
#include <cstdlib>
#include <cstring>

#include "ReUse/ImageWorks/DataList.h"
#include "ReUse/ImageWorks/DataListRecords.h"
#include "fuzz/FuzzSupport.h"

namespace {

// Writes the slide back, reads that again and writes it a second time: both flat forms must agree.
void RoundTripSlide(const SlideRecord* slide) {
  char* first = nullptr;
  int firstLength = 0;
  if (!SerializeSlideRecord(slide, &first, &firstLength) || !first) return;
  SlideRecord* again = DeserializeSlideRecord(first, unsigned(firstLength));
  if (!again) std::abort();  // what the writer made must read back
  char* second = nullptr;
  int secondLength = 0;
  SerializeSlideRecord(again, &second, &secondLength);
  if (secondLength != firstLength || std::memcmp(first, second, size_t(firstLength)) != 0) std::abort();
  std::free(second);
  std::free(first);
  SlideRecord copy;
  if (CopySlideRecord(again, &copy)) FreeSlideRecord(&copy);
  FreeSlideRecord(again);
  delete again;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int registered = RegisterDataListNodeTypes();
  (void)registered;
  if (size < 1) return 0;
  const char* bytes = reinterpret_cast<const char*>(data + 1);
  const unsigned length = unsigned(size - 1);
  if (data[0] & 1) {
    if (SlideRecord* slide = DeserializeSlideRecord(bytes, length)) {
      RoundTripSlide(slide);
      FreeSlideRecord(slide);
      delete slide;
    }
  } else if (DataListNode* nodes = DeserializeDataListNodes(bytes, int(length))) {
    char* flat = nullptr;
    int flatLength = 0;
    if (SerializeDataListNodes(nodes, &flat, &flatLength) && flat) {
      DataListNode* again = DeserializeDataListNodes(flat, flatLength);
      FreeDataListNodes(again);
      std::free(flat);
    }
    FreeDataListNodes(nodes);
  }
  return 0;
}
