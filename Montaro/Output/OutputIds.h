// Dialog templates, control ids and strings of the output wizard and the output dialogs.
#pragma once

// Templates.
#define IDD_OUTPUT 286
#define IDD_OUTPUT_DEVICE 287
#define IDD_OUTPUT_SEL 288
#define IDD_OUTPUT_FILE 289
#define IDD_OUTPUT_UPLOAD 290
#define IDD_OUTPUT_CREATE 291
#define IDD_OUTPUT_DISK 292

// The wizard.
#define IDC_OUTPUT_PREV 1192
#define IDC_OUTPUT_NEXT 1193
#define IDC_OUTPUT_EXIT 1038
#define IDC_OUTPUT_CREATE 1194

// The output kind page.
#define IDC_SEL_FILE 1196
#define IDC_SEL_DEVICE 1195
#define IDC_SEL_UPLOAD 1197
#define IDC_SEL_DISK 1024

// The profile page.
#define IDC_DEVICE_LABEL 1220
#define IDC_DEVICE_NAME 1204
#define IDC_DEVICE_FOLDER 1205
#define IDC_DEVICE_BROWSE 1206
#define IDC_DEVICE_UNUSED_COMBO 1203
#define IDC_DEVICE_UNUSED_STATIC 1221

// The upload page.
#define IDC_UPLOAD_ACCOUNT 1207
#define IDC_UPLOAD_PASSWORD 1208
#define IDC_UPLOAD_CATEGORY 1209
#define IDC_UPLOAD_TITLE 1018
#define IDC_UPLOAD_DESCRIPTION 1019
#define IDC_UPLOAD_TAGS 1033
#define IDC_UPLOAD_PERSONAL 1210
#define IDC_UPLOAD_TWITTER 1211
#define IDC_UPLOAD_FACEBOOK 1212

// The disc page.
#define IDC_DISK_LABEL 1213
#define IDC_DISK_ASPECT 1214
#define IDC_DISK_STANDARD 1047
#define IDC_DISK_TYPE 1049
#define IDC_DISK_QUALITY 1048
#define IDC_DISK_VOLUME_LABEL 1233
#define IDC_DISK_VOLUME 1234
#define IDC_DISK_FOLDER 1018
#define IDC_DISK_BROWSE 1232
#define IDC_DISK_SIZE 1235
#define IDC_DISK_BURN 1215
#define IDC_DISK_DRIVES 1026
#define IDC_DISK_IMAGE 1216

// The create page.
#define IDC_CREATE_FINISH 1217
#define IDC_CREATE_START 1218
#define IDC_CREATE_PAUSE 1219
#define IDC_CREATE_STATUS 1222

// Strings.
#define IDS_OUTPUT 153
#define IDS_OUTPUT_VIDEO_SIZE 163
#define IDS_LABEL_DEVICE 227
#define IDS_LABEL_FORMAT 228
#define IDS_START 238
#define IDS_STOP 239
#define IDS_CONTINUE 240
#define IDS_PAUSE 241
#define IDS_READY 242
#define IDS_CREATING 243
#define IDS_MERGING 244
#define IDS_BURNING 245
#define IDS_PLAY_WITH_LUMIVO 247
#define IDS_FAILED 111

// Loads a string of the current resource module; empty when it has none.
#include "platform/base/base.h"
inline CString LoadOutputString(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}
