// COctreeQuantizer: a palette of at most a given number of colours for a packed device-independent
// bitmap, by octree colour quantization. Every pixel colour goes into a tree of depth up to 8;
// while there are more leaves than the colour limit the deepest newest inner node is merged into
// a leaf; the averaged leaves form the palette.
#pragma once

#include <cstdint>

#include "platform/gdi/WinGdi.h"

class COctreeQuantizer {
 public:
  // colourBits above 7 (taken unsigned) means 8; fewer than 16 colours still keep 16 leaves and
  // are merged into the requested count when the table is read.
  COctreeQuantizer(unsigned maxColours, int colourBits);
  virtual ~COctreeQuantizer();
  COctreeQuantizer(const COctreeQuantizer&) = delete;
  COctreeQuantizer& operator=(const COctreeQuantizer&) = delete;

  // Adds every pixel of a packed bitmap (header, colour table, rows) of 1, 4, 8 or 24 bits; 0 for
  // another depth, a header that cannot be right, or when memory runs out.
  BOOL ProcessImage(const BITMAPINFOHEADER* dib);
  // Writes the palette: as many entries as there are leaves (requests of 16 colours or more), or
  // the requested count. `table` holds the colour limit's number of entries.
  void GetColorTable(RGBQUAD* table);
  UINT GetLeafCount() const { return m_leafCount; }

 private:
  struct Node {
    BOOL leaf;
    UINT pixelCount;
    uint64_t red, green, blue, alpha;  // wide enough for the largest pictures
    Node* children[8];
    Node* next;  // the next reducible node of the same level
  };
  struct Leaf {
    UINT count;
    uint64_t red, green, blue, alpha;
  };

  bool AddColor(Node** node, BYTE r, BYTE g, BYTE b, BYTE a, UINT level);
  // Merges the newest inner node of the deepest level that has one; false when there is none.
  bool ReduceTree();
  void DeleteTree(Node** node);
  void CollectLeaves(const Node* node, Leaf* leaves, UINT* count, UINT capacity) const;

  Node* m_root = nullptr;
  UINT m_leafCount = 0;
  Node* m_reducible[9] = {};
  UINT m_maxColors;
  UINT m_requested;
  UINT m_colorBits;
};
