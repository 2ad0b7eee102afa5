/*
 * Keeps one shared set of hooks, created on first use.
 */
#include "Montaro/Panels/PanelSeams.h"

PanelSeams& GetPanelSeams() {
  static PanelSeams seams;
  return seams;
}
