/*
 * Walks an object's message maps from the most derived class towards the base, to look up a plain
 * window message or to run a command or notification handler. The virtual GetMessageMap picks the
 * first map, pfnGetBaseMap gives each next one, and the empty map of CCmdTarget ends the chain.
 */
#include "platform/mfc/CCmdTarget.h"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
  static const AFX_MSGMAP map = {nullptr, &entries[0]};
  return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT message) const {
  for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr)
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e && e->pfn; ++e)
      if (e->nMessage == message && e->nCode == 0 && e->nID == 0 && e->nLastID == 0) return e;
  return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  UINT message = HIWORD(static_cast<UINT>(nCode));
  UINT code = LOWORD(static_cast<UINT>(nCode));
  if (message == 0) message = WM_COMMAND;
  for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e && e->pfn; ++e) {
      if (e->nMessage != message || LOWORD(e->nCode) != code || nID < e->nID || nID > e->nLastID) continue;
      // With pHandlerInfo given this is only a query: the target is reported and the handler does
      // not run.
      if (pHandlerInfo) {
        pHandlerInfo->pTarget = this;
        return TRUE;
      }
      AfxMessage m{message, 0, 0, nID, code, pExtra, TRUE};
      e->pfn(this, m);
      // An _EX handler's FALSE ends the search too; no later entry or base map is tried.
      return m.handled;
    }
  }
  return FALSE;
}
