// The in-process mixer: its lines, controls, values and the objects it accepts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/mm/MmSystem.h"

namespace {

class MixerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(mixerOpen(&mixer, 0, 0, 0, MIXER_OBJECTF_MIXER), MMSYSERR_NOERROR); }
  // The volumes are restored first because SetValue needs the handle still open.
  void TearDown() override {
    SetValue(1, 65535);
    SetValue(3, 65535);
    EXPECT_EQ(mixerClose(mixer), MMSYSERR_NOERROR);
  }
  // The mixer calls take handles and device numbers through one parameter type, so the flags must
  // say which it is: MIXER_OBJECTF_HMIXER goes with this handle.
  HMIXEROBJ Object() const { return reinterpret_cast<HMIXEROBJ>(mixer); }
  // One value with cChannels = 1 sets all channels of the control alike. The result is returned
  // unchecked so that tests can also expect failures.
  MMRESULT SetValue(DWORD control, DWORD value) {
    MIXERCONTROLDETAILS_UNSIGNED v{value};
    MIXERCONTROLDETAILS d{};
    d.cbStruct = sizeof(d);
    d.dwControlID = control;
    d.cChannels = 1;
    d.cbDetails = sizeof(v);
    d.paDetails = &v;
    return mixerSetControlDetails(Object(), &d, MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE);
  }
  // Reads one value per channel, checks that they agree and returns the first. channels must be at
  // least 1, since v[0] is read; cbDetails is the size of one entry, not of the array.
  DWORD GetValue(DWORD control, DWORD channels = 1) {
    std::vector<MIXERCONTROLDETAILS_UNSIGNED> v(channels);
    MIXERCONTROLDETAILS d{};
    d.cbStruct = sizeof(d);
    d.dwControlID = control;
    d.cChannels = channels;
    d.cbDetails = sizeof(MIXERCONTROLDETAILS_UNSIGNED);
    d.paDetails = v.data();
    EXPECT_EQ(mixerGetControlDetails(Object(), &d, MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE),
              MMSYSERR_NOERROR);
    for (auto& x : v) EXPECT_EQ(x.dwValue, v[0].dwValue);
    return v[0].dwValue;
  }
  HMIXER mixer = nullptr;
};

TEST_F(MixerTest, LinesByEveryKindOfQuery) {
  struct Case {
    DWORD flags;
    DWORD destination, source, lineId, componentType, targetType;
    const char* expectedName;
    DWORD expectedLineId;
  };
  // Each row fills in just the fields its flag looks at. Destination lines have their index as id,
  // and source n of destination 1 has the id 0x10001 + n, so source 1 is 0x10002.
  const Case cases[] = {
      {MIXER_GETLINEINFOF_COMPONENTTYPE, 0, 0, 0, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, 0, "Master Volume", 0},
      {MIXER_GETLINEINFOF_COMPONENTTYPE, 0, 0, 0, MIXERLINE_COMPONENTTYPE_DST_WAVEIN, 0, "Recording Control", 1},
      {MIXER_GETLINEINFOF_DESTINATION, 1, 0, 0, 0, 0, "Recording Control", 1},
      {MIXER_GETLINEINFOF_SOURCE, 1, 0, 0, 0, 0, "Microphone", 0x10001},
      {MIXER_GETLINEINFOF_SOURCE, 1, 1, 0, 0, 0, "Line In", 0x10002},
      {MIXER_GETLINEINFOF_LINEID, 0, 0, 0x10002, 0, 0, "Line In", 0x10002},
      {MIXER_GETLINEINFOF_TARGETTYPE, 0, 0, 0, 0, MIXERLINE_TARGETTYPE_WAVEOUT, "Master Volume", 0},
  };
  for (const Case& c : cases) {
    MIXERLINE line{};
    line.cbStruct = sizeof(line);
    line.dwDestination = c.destination;
    line.dwSource = c.source;
    line.dwLineID = c.lineId;
    line.dwComponentType = c.componentType;
    line.Target.dwType = c.targetType;
    ASSERT_EQ(mixerGetLineInfo(Object(), &line, MIXER_OBJECTF_HMIXER | c.flags), MMSYSERR_NOERROR) << c.expectedName;
    EXPECT_STREQ(line.szName, c.expectedName);
    EXPECT_EQ(line.dwLineID, c.expectedLineId);
  }
  MIXERLINE line{};
  line.cbStruct = sizeof(line);
  // Destination 1 has sources 0 and 1, so 2 is the first index out of range.
  line.dwSource = 2;
  line.dwDestination = 1;
  EXPECT_EQ(mixerGetLineInfo(Object(), &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_SOURCE), MMSYSERR_INVALPARAM);
  line.dwLineID = 77;
  EXPECT_EQ(mixerGetLineInfo(Object(), &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_LINEID), MIXERR_INVALLINE);
  // With no query flag the call asks by destination, and destination 1 exists, so the structure
  // size alone causes the refusal.
  line.cbStruct = 8;
  EXPECT_EQ(mixerGetLineInfo(Object(), &line, MIXER_OBJECTF_HMIXER), MMSYSERR_INVALPARAM);
  // The device number works as well as the handle.
  line.cbStruct = sizeof(line);
  line.dwDestination = 0;
  // Under MIXER_OBJECTF_MIXER the null object is read as device number 0.
  EXPECT_EQ(mixerGetLineInfo(nullptr, &line, MIXER_OBJECTF_MIXER | MIXER_GETLINEINFOF_DESTINATION), MMSYSERR_NOERROR);
}

TEST_F(MixerTest, ControlsOfALine) {
  MIXERCONTROL control{};
  MIXERLINECONTROLS query{};
  query.cbStruct = sizeof(query);
  query.dwLineID = 0;
  query.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
  query.cControls = 1;
  query.cbmxctrl = sizeof(control);
  query.pamxctrl = &control;
  ASSERT_EQ(mixerGetLineControls(Object(), &query, MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE),
            MMSYSERR_NOERROR);
  // The structure was zeroed, so the call itself fills in the size: 20 bytes of leading fields, 80
  // of names, 24 of bounds and 24 of metrics make 148.
  EXPECT_EQ(control.cbStruct, 148u);
  EXPECT_EQ(control.dwControlID, 1u);
  EXPECT_EQ(control.Bounds.s1.dwMinimum, 0u);
  EXPECT_EQ(control.Bounds.s1.dwMaximum, 65535u);
  query.dwControlType = MIXERCONTROL_CONTROLTYPE_MUX;
  EXPECT_EQ(mixerGetLineControls(Object(), &query, MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE),
            MIXERR_INVALCONTROL);

  MIXERCONTROL both[2]{};
  query.dwLineID = 1;
  // cbmxctrl still holds the size of a single control; only the count and the array change.
  query.cControls = 2;
  query.pamxctrl = both;
  ASSERT_EQ(mixerGetLineControls(Object(), &query, MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ALL),
            MMSYSERR_NOERROR);
  EXPECT_EQ(both[0].dwControlType, MIXERCONTROL_CONTROLTYPE_MUX);
  EXPECT_EQ(both[0].cMultipleItems, 2u);
  EXPECT_EQ(both[1].dwControlType, MIXERCONTROL_CONTROLTYPE_VOLUME);
  query.cControls = 5;  // must match the line's count
  EXPECT_EQ(mixerGetLineControls(Object(), &query, MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ALL),
            MMSYSERR_INVALPARAM);

  // By id, the control is found without the caller naming its line or type.
  query.dwControlID = 3;
  query.cControls = 1;
  query.pamxctrl = &control;
  ASSERT_EQ(mixerGetLineControls(Object(), &query, MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYID),
            MMSYSERR_NOERROR);
  EXPECT_EQ(query.dwLineID, 1u);
  EXPECT_STREQ(control.szName, "Recording Volume");
}

TEST_F(MixerTest, ValuesAreKeptWithinTheBounds) {
  ASSERT_EQ(SetValue(1, 32767), MMSYSERR_NOERROR);
  EXPECT_EQ(GetValue(1), 32767u);
  EXPECT_EQ(GetValue(1, 2), 32767u);  // the same value on both channels
  // A value above the maximum is not an error: 100000 is accepted and stored as 65535.
  ASSERT_EQ(SetValue(1, 100000), MMSYSERR_NOERROR);
  EXPECT_EQ(GetValue(1), 65535u);
  EXPECT_EQ(SetValue(99, 1), MIXERR_INVALCONTROL);
}

TEST_F(MixerTest, RecordingSourceChoice) {
  MIXERCONTROLDETAILS_LISTTEXTA texts[2]{};
  MIXERCONTROLDETAILS d{};
  d.cbStruct = sizeof(d);
  d.dwControlID = 2;
  d.cChannels = 1;
  // Details are laid out per channel and item, so one channel with two items needs two entries in
  // the array.
  d.cMultipleItems = 2;
  d.cbDetails = sizeof(MIXERCONTROLDETAILS_LISTTEXTA);
  d.paDetails = texts;
  ASSERT_EQ(mixerGetControlDetails(Object(), &d, MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_LISTTEXT),
            MMSYSERR_NOERROR);
  EXPECT_STREQ(texts[0].szName, "Microphone");
  EXPECT_STREQ(texts[1].szName, "Line In");

  // One flag per item in the order of the texts above, so this picks "Line In".
  MIXERCONTROLDETAILS_BOOLEAN choice[2] = {{0}, {1}};
  d.cbDetails = sizeof(MIXERCONTROLDETAILS_BOOLEAN);
  d.paDetails = choice;
  ASSERT_EQ(mixerSetControlDetails(Object(), &d, MIXER_OBJECTF_HMIXER), MMSYSERR_NOERROR);
  // 7 is neither of the expected values, so both entries must be written by the call.
  MIXERCONTROLDETAILS_BOOLEAN read[2] = {{7}, {7}};
  d.paDetails = read;
  ASSERT_EQ(mixerGetControlDetails(Object(), &d, MIXER_OBJECTF_HMIXER), MMSYSERR_NOERROR);
  EXPECT_EQ(read[0].fValue, 0);
  EXPECT_EQ(read[1].fValue, 1);
  // One source has to stay chosen, so clearing both flags is refused.
  MIXERCONTROLDETAILS_BOOLEAN none[2] = {{0}, {0}};
  d.paDetails = none;
  EXPECT_EQ(mixerSetControlDetails(Object(), &d, MIXER_OBJECTF_HMIXER), MIXERR_INVALVALUE);
  // Puts the choice back to "Microphone", which TearDown does not do, as it resets only the
  // volumes.
  choice[0].fValue = 1;
  choice[1].fValue = 0;
  d.paDetails = choice;
  EXPECT_EQ(mixerSetControlDetails(Object(), &d, MIXER_OBJECTF_HMIXER), MMSYSERR_NOERROR);
}

TEST(Mixer, DevicesHandlesAndCaps) {
  EXPECT_EQ(mixerGetNumDevs(), 1u);
  HMIXER m = nullptr;
  // With a single device, number 0 is the only valid one.
  EXPECT_EQ(mixerOpen(&m, 1, 0, 0, MIXER_OBJECTF_MIXER), MMSYSERR_BADDEVICEID);
  EXPECT_EQ(mixerOpen(nullptr, 0, 0, 0, 0), MMSYSERR_INVALPARAM);
  ASSERT_EQ(mixerOpen(&m, 0, 0, 0, 0), MMSYSERR_NOERROR);
  MIXERCAPS caps{};
  // The handle is accepted here in place of a device number.
  ASSERT_EQ(mixerGetDevCaps(reinterpret_cast<UINT_PTR>(m), &caps, sizeof(caps)), MMSYSERR_NOERROR);
  EXPECT_STREQ(caps.szPname, "Montaro Mixer");
  EXPECT_EQ(caps.cDestinations, 2u);
  EXPECT_EQ(mixerClose(m), MMSYSERR_NOERROR);
  // A closed handle must be recognised as such, both by a second close and by the line query
  // below.
  EXPECT_EQ(mixerClose(m), MMSYSERR_INVALHANDLE);
  MIXERLINE line{};
  line.cbStruct = sizeof(line);
  EXPECT_EQ(mixerGetLineInfo(reinterpret_cast<HMIXEROBJ>(m), &line, MIXER_OBJECTF_HMIXER), MMSYSERR_INVALHANDLE);
}

}  // namespace
