/*
 * Builds a palette of limited size from the pixels of a DIB by means of an octree of colours.
 * ProcessImage sends each pixel down the tree with AddColor, which sums the channels in a leaf,
 * and calls ReduceTree as soon as the leaves outnumber the limit, so memory stays bounded during
 * the scan. GetColorTable then averages the leaves into palette entries and so has to come after
 * ProcessImage. The per-level lists of inner nodes and the leaf count tie adding and reducing
 * together.
 */
#include "Montaro/Render/OctreeQuantizer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr LONG kMaxSide = 1 << 16;

// Rounds to nearest: sum 5 over 2 pixels gives 2.5 + 0.5 = 3. The count must not be zero;
// CollectLeaves and GetColorTable filter such cases out.
BYTE Average(uint64_t sum, UINT count) {
  const double v = double(sum) / count + 0.5;
  return BYTE(v > 255 ? 255 : v);
}

}  // namespace

// The tree keeps at least 16 leaves even for a smaller request; GetColorTable merges down to the
// requested number. A negative depth turns into a huge unsigned value and so becomes 8.
COctreeQuantizer::COctreeQuantizer(unsigned maxColours, int colourBits)
    : m_maxColors(maxColours < 16 ? 16 : maxColours),
      m_requested(maxColours),
      m_colorBits(unsigned(colourBits) > 7 ? 8 : unsigned(colourBits)) {}

COctreeQuantizer::~COctreeQuantizer() { DeleteTree(&m_root); }

void COctreeQuantizer::DeleteTree(Node** node) {
  if (!*node) return;
  for (Node*& child : (*node)->children) DeleteTree(&child);
  delete *node;
  *node = nullptr;
}

bool COctreeQuantizer::AddColor(Node** node, BYTE r, BYTE g, BYTE b, BYTE a, UINT level) {
  // Walks down iteratively: the tree is at most nine levels deep.
  for (;;) {
    if (!*node) {
      Node* made = new (std::nothrow) Node{};
      if (!made) return false;
      if (level == m_colorBits) {
        made->leaf = TRUE;
        ++m_leafCount;
      } else {
        // Inner nodes are chained by level so that ReduceTree finds one to fold without searching
        // the tree.
        made->next = m_reducible[level];
        m_reducible[level] = made;
      }
      *node = made;
    }
    Node* n = *node;
    if (n->leaf) {
      ++n->pixelCount;
      n->red += r;
      n->green += g;
      n->blue += b;
      n->alpha += a;
      return true;
    }
    const int shift = 7 - int(level);
    // One bit of each channel, highest first, picks the child: (200, 100, 50) gives 4 at level 0
    // and 6 at level 1. Leaves stand at level 8 at the deepest, so the shift never goes negative.
    const int index = (((r >> shift) & 1) << 2) | (((g >> shift) & 1) << 1) | ((b >> shift) & 1);
    node = &n->children[index];
    ++level;
  }
}

bool COctreeQuantizer::ReduceTree() {
  if (m_colorBits == 0) return false;
  // The deepest level with inner nodes is taken because all children there are leaves; their sums
  // can be added up and no listed node is deleted.
  int level = int(m_colorBits) - 1;
  while (level > 0 && !m_reducible[level]) --level;
  Node* node = m_reducible[level];
  if (!node) return false;
  m_reducible[level] = node->next;
  node->next = nullptr;
  uint64_t r = 0, g = 0, b = 0, a = 0;
  UINT children = 0;
  for (Node*& child : node->children) {
    if (!child) continue;
    r += child->red;
    g += child->green;
    b += child->blue;
    a += child->alpha;
    node->pixelCount += child->pixelCount;
    ++children;
    DeleteTree(&child);
  }
  node->red = r;
  node->green = g;
  node->blue = b;
  node->alpha = a;
  node->leaf = TRUE;
  // Three children folded into one leaf lower the count by 2, a single child by 0, which is why
  // ProcessImage reduces in a loop.
  m_leafCount = m_leafCount + 1 - children;
  return true;
}

BOOL COctreeQuantizer::ProcessImage(const BITMAPINFOHEADER* dib) {
  if (!dib || dib->biSize < sizeof(BITMAPINFOHEADER)) return FALSE;
  const int bpp = dib->biBitCount;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24) return FALSE;
  const LONG width = dib->biWidth, height = dib->biHeight < 0 ? -dib->biHeight : dib->biHeight;
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || dib->biClrUsed > 256) return FALSE;
  // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, hence 16 bytes.
  const size_t stride = ((size_t(bpp) * width + 31) / 32) * 4;
  const BYTE* base = reinterpret_cast<const BYTE*>(dib);
  const BYTE* row = base + dib->biSize + 4 * size_t(dib->biClrUsed);
  for (LONG y = 0; y < height; ++y, row += stride) {
    for (LONG x = 0; x < width; ++x) {
      BYTE r, g, b, a;
      if (bpp == 24) {
        b = row[3 * x];
        g = row[3 * x + 1];
        r = row[3 * x + 2];
        a = 0;
      } else {
        int index;
        if (bpp == 8) {
          index = row[x];
        } else if (bpp == 4) {
          index = (x & 1) ? (row[x / 2] & 0x0F) : (row[x / 2] >> 4);
        } else {
          index = (row[x / 8] >> (7 - (x % 8))) & 1;
        }
        const BYTE* entry = base + 40 + 4 * size_t(index);
        b = entry[0];
        g = entry[1];
        r = entry[2];
        a = entry[3];
      }
      // On failure the pixels added so far stay in the tree.
      if (!AddColor(&m_root, r, g, b, a, 0)) return FALSE;
      while (m_leafCount > m_maxColors && ReduceTree()) {
      }
    }
  }
  return TRUE;
}

void COctreeQuantizer::CollectLeaves(const Node* node, Leaf* leaves, UINT* count, UINT capacity) const {
  if (!node) return;
  if (node->leaf) {
    if (*count < capacity && node->pixelCount) {
      leaves[*count] = Leaf{node->pixelCount, node->red, node->green, node->blue, node->alpha};
      ++*count;
    }
    return;
  }
  // Depth-first order puts leaves of the same branch side by side, so the merging in GetColorTable
  // joins related colours.
  for (const Node* child : node->children) CollectLeaves(child, leaves, count, capacity);
}

void COctreeQuantizer::GetColorTable(RGBQUAD* table) {
  if (!table) return;
  std::vector<Leaf> leaves(m_maxColors);
  UINT n = 0;
  CollectLeaves(m_root, leaves.data(), &n, m_maxColors);
  auto write = [](RGBQUAD* out, uint64_t r, uint64_t g, uint64_t b, uint64_t a, UINT count) {
    *out = RGBQUAD{Average(b, count), Average(g, count), Average(r, count), Average(a, count)};
  };
  if (m_requested >= 16 || m_requested >= n) {
    // Entries from n on are left as the caller had them.
    for (UINT i = 0; i < n; ++i)
      write(&table[i], leaves[i].red, leaves[i].green, leaves[i].blue, leaves[i].alpha, leaves[i].count);
    return;
  }
  // Fewer colours than leaves: entry k merges leaves k·L/n up to (k + 1)·L/n - 1.
  for (UINT k = 0; k < m_requested; ++k) {
    uint64_t r = 0, g = 0, b = 0, a = 0;
    UINT count = 0;
    // With 10 leaves and 4 colours the groups are leaves 0-1, 2-4, 5-6 and 7-9. Sums and counts
    // are merged, not averages, so each leaf weighs by its pixels.
    for (UINT i = k * n / m_requested; i < (k + 1) * n / m_requested; ++i) {
      r += leaves[i].red;
      g += leaves[i].green;
      b += leaves[i].blue;
      a += leaves[i].alpha;
      count += leaves[i].count;
    }
    if (count) {
      write(&table[k], r, g, b, a, count);
    } else {
      table[k] = RGBQUAD{0, 0, 0, 0};
    }
  }
}
