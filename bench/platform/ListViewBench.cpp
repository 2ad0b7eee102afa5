// The list view with 10,000 owner-drawn rows on the headless screen, against the plain work it
// stands for, measured in the same run:
//   painting one page (every visible row drawn by the owner through WM_DRAWITEM)
//       vs  filling the same area of the same window through a window DC
//   scrolling one page down (WM_VSCROLL SB_PAGEDOWN, then the repaint)
//       vs  the same fill
// The "ratio" counter of each case is its time divided by its baseline's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/gdi/WinGdi.h"
#include "platform/user/CommCtrl.h"

namespace {

constexpr int kRows = 10000;
constexpr int kPages = 200;

LRESULT CALLBACK OwnerProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_MEASUREITEM) {
    reinterpret_cast<MEASUREITEMSTRUCT*>(l)->itemHeight = 22;
    return TRUE;
  }
  if (m == WM_DRAWITEM) {
    auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(l);
    HBRUSH b = CreateSolidBrush(dis->itemID % 2 ? RGB(235, 235, 235) : RGB(255, 255, 255));
    FillRect(dis->hDC, &dis->rcItem, b);
    DeleteObject(b);
    char text[32];
    int n = snprintf(text, sizeof text, "Clip %u", dis->itemID);
    RECT r = dis->rcItem;
    r.left += 4;
    SetBkMode(dis->hDC, TRANSPARENT);
    DrawText(dis->hDC, text, n, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    return TRUE;
  }
  return DefWindowProc(h, m, w, l);
}

struct Fixture {
  HWND top = nullptr;
  HWND list = nullptr;
  Fixture() {
    setenv("MONTARO_HEADLESS", "1", 1);
    WNDCLASS wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.lpszClassName = "BenchListOwner";
    RegisterClass(&wc);
    top = CreateWindowEx(0, "BenchListOwner", "", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr, nullptr,
                         nullptr);
    list = CreateWindowEx(0, WC_LISTVIEW, nullptr, WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED, 0, 0, 640,
                          480, top, reinterpret_cast<HMENU>(1), nullptr, nullptr);
    LVCOLUMNA col{};
    col.mask = LVCF_TEXT | LVCF_WIDTH;
    col.pszText = const_cast<char*>("Name");
    col.cx = 600;
    SendMessage(list, LVM_INSERTCOLUMN, 0, reinterpret_cast<LPARAM>(&col));
    for (int i = 0; i < kRows; ++i) {
      std::string t = "Clip " + std::to_string(i);
      LVITEMA it{};
      it.mask = LVIF_TEXT | LVIF_PARAM;
      it.iItem = i;
      it.pszText = t.data();
      it.lParam = i;
      SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&it));
    }
    UpdateWindow(top);
  }
};

Fixture& Get() {
  static Fixture f;
  return f;
}

double Seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Fills the list's area kPages times through a window DC, as a page paint covers it.
double FillBaseline(HWND list) {
  RECT rc;
  GetClientRect(list, &rc);
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < kPages; ++i) {
    HDC dc = GetDC(list);
    HBRUSH b = CreateSolidBrush(i % 2 ? RGB(235, 235, 235) : RGB(255, 255, 255));
    FillRect(dc, &rc, b);
    DeleteObject(b);
    ReleaseDC(list, dc);
  }
  return Seconds(t0);
}

double PaintPages(HWND list) {
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < kPages; ++i) {
    InvalidateRect(list, nullptr, TRUE);
    UpdateWindow(list);
  }
  return Seconds(t0);
}

double ScrollPages(HWND list) {
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < kPages; ++i) {
    if (SendMessage(list, LVM_GETTOPINDEX, 0, 0) + 2 * SendMessage(list, LVM_GETCOUNTPERPAGE, 0, 0) > kRows)
      SendMessage(list, WM_VSCROLL, SB_TOP, 0);
    SendMessage(list, WM_VSCROLL, SB_PAGEDOWN, 0);
    UpdateWindow(list);
  }
  return Seconds(t0);
}

void BM_PaintOnePage(benchmark::State& state) {
  Fixture& f = Get();
  double work = 0, base = 0;
  for (auto _ : state) {
    work += PaintPages(f.list);
    base += FillBaseline(f.list);
  }
  state.counters["ratio"] = work / base;
  state.counters["pages/s"] = benchmark::Counter(double(kPages) * state.iterations() / work);
}
BENCHMARK(BM_PaintOnePage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScrollOnePage(benchmark::State& state) {
  Fixture& f = Get();
  double work = 0, base = 0;
  for (auto _ : state) {
    work += ScrollPages(f.list);
    base += FillBaseline(f.list);
  }
  state.counters["ratio"] = work / base;
  state.counters["pages/s"] = benchmark::Counter(double(kPages) * state.iterations() / work);
}
BENCHMARK(BM_ScrollOnePage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
