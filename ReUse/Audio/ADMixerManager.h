// CADMixerManager: reads and sets the master volume of a mixer device (the volume control of its
// speakers destination line).
#pragma once

#include "platform/base/CString.h"
#include "platform/base/Collections.h"
#include "platform/mm/MmSystem.h"

class CADMixerManager {
 public:
  CADMixerManager();
  ~CADMixerManager();

  // Counts the mixer devices and forgets the kept names, bounds and control; 1.
  int Initialize();
  // Appends the product name of each device; 0.
  int EnumDevices(CStringArray* names);
  // Opens the device of that index and reads its caps: 1 when both succeed, else 0. An index out of
  // range opens nothing and answers 1.
  int OpenMixer(int index);
  int CloseMixer();
  // Finds the speakers line and its volume control; 1 or 0.
  int FindMasterVolume();
  int GetVolume(int* out);
  int SetVolume(int raw);
  // Writes minimum + percent x (maximum - minimum) / 100; 1 or 0.
  int SetVolumePercent(int percent);

  bool IsOpen() const { return m_mixer != nullptr; }
  DWORD GetMinimum() const { return m_minimum; }
  DWORD GetMaximum() const { return m_maximum; }
  DWORD GetControlId() const { return m_controlId; }
  const CString& GetLineName() const { return m_lineName; }
  const CString& GetControlName() const { return m_controlName; }

 private:
  int WriteValue(DWORD value);

  UINT m_deviceCount = 0;
  HMIXER m_mixer = nullptr;
  MIXERCAPSA m_caps{};
  CString m_lineName;
  CString m_controlName;
  DWORD m_minimum = 0;
  DWORD m_maximum = 0;
  DWORD m_controlId = 0;
};
