// Resource and control numbers: menu, strings, icons and the three dialogs.
#pragma once

// Menu and accelerator table, icons
#define IDR_MAINMENU            109
// Explorer shows the icon with the lowest number as the program's icon, so a new icon numbered
// below 107 would take its place.
#define IDI_OCUVANT             107
#define IDI_SMALL               108

// Menu commands
#define IDM_ABOUT               104
#define IDM_EXIT                105
// Command numbers arrive in the low word of WM_COMMAND and must fit 16 bits. These lie above
// 32767, so they have to be read as unsigned: as a signed short, 32783 would become -32753.
#define IDM_IRIS_CAMERA         32783
#define IDM_FACE_CAMERA         32784
#define IDM_CONTROLS            32806
#define IDM_FORMAT              32807
#define IDM_LOAD_DEFAULTS       32811

// Strings
#define IDS_APP_TITLE           103
// Strings, menus, dialogs and icons are numbered separately by resource type. That is why 103 can
// be both this string and the About template, and 109 both the window class string and the menu.
#define IDS_ABOUT_TITLE         104
#define IDS_VERSION             105
#define IDS_WINDOW_CLASS        109
#define IDS_COPYRIGHT           133

// About dialog (template 103)
#define IDD_ABOUT               103
// Equal to IDCANCEL, the number Windows also sends for Escape and the close box of a dialog.
#define IDC_ABOUT_ICON          2
#define IDC_ABOUT_TITLE         1075
#define IDC_ABOUT_COPYRIGHT     1102
#define IDC_ABOUT_VERSION       1101
#define IDC_ABOUT_MANUFACTURER  1050
#define IDC_ABOUT_PRODUCT       1053
#define IDC_ABOUT_SERIAL        1055
#define IDC_ABOUT_HARDWARE      1001
#define IDC_ABOUT_FIRMWARE      1002
#define IDC_ABOUT_DRIVER        1003
// Also the number of IDC_BRIGHTNESS. Control numbers need to be unique only within one dialog, so
// a handler must know which dialog it serves.
#define IDC_ABOUT_LIBRARY       1004

// Camera Controls dialog (template 129)
#define IDD_CAMERA_CONTROLS     129
// Label, control and box of one setting have no fixed distance: the brightness box is its control
// plus 1, the saturation box is plus 10, and the IR box lies below its control. Code has to name
// or list each of them instead of calculating it.
#define IDC_BRIGHTNESS_LABEL    1014
#define IDC_BRIGHTNESS          1004
#define IDC_BRIGHTNESS_BOX      1005
#define IDC_SATURATION_LABEL    1015
#define IDC_SATURATION          1006
#define IDC_SATURATION_BOX      1016
#define IDC_SHARPNESS_LABEL     1024
#define IDC_SHARPNESS           1007
#define IDC_SHARPNESS_BOX       1017
#define IDC_CONTRAST_LABEL      1025
#define IDC_CONTRAST            1008
#define IDC_CONTRAST_BOX        1018
#define IDC_GAMMA_LABEL         1026
#define IDC_GAMMA               1009
#define IDC_GAMMA_BOX           1019
#define IDC_SHUTTER_LABEL       1027
#define IDC_SHUTTER             1010
#define IDC_SHUTTER_BOX         1020
#define IDC_BLUE_LABEL          1028
#define IDC_BLUE                1011
#define IDC_BLUE_BOX            1021
#define IDC_RED_LABEL           1030
#define IDC_RED                 1012
#define IDC_RED_BOX             1022
#define IDC_QUALITY_LABEL       1029
#define IDC_QUALITY             1013
#define IDC_QUALITY_BOX         1023
#define IDC_IR_LABEL            1031
#define IDC_IR                  1065
#define IDC_IR_BOX              1032
#define IDC_FLASH_ILLUM_LABEL   1044
#define IDC_FLASH_ILLUM         1047
#define IDC_FLASH_ILLUM_BOX     1052
#define IDC_HOLD_TIME_LABEL     1054
#define IDC_HOLD_TIME           1056
#define IDC_HOLD_TIME_BOX       1059
#define IDC_VOLUME_LABEL        1087
#define IDC_VOLUME              1086
#define IDC_VOLUME_BOX          1084
// The four AGC numbers fill 1033 to 1036 without a gap, but not in the order listed here: average
// is 1036, after center and peak.
#define IDC_AGC_OFF             1033
#define IDC_AGC_AVERAGE         1036
#define IDC_AGC_CENTER          1034
#define IDC_AGC_PEAK            1035
#define IDC_LED_AUTO            1104
#define IDC_LED_RED             1105
#define IDC_LED_GREEN           1106
#define IDC_LED_BLUE            1107
// The flash modes are not consecutive: 1079 between them is a box of the Format dialog.
#define IDC_FLASH_MANUAL        1078
#define IDC_FLASH_SEMI_AUTO     1080
#define IDC_FLASH_AUTO          1081
#define IDC_60HZ                1041
#define IDC_MIRROR              1039
#define IDC_INVERT              1040
#define IDC_COMPRESSED_TX       1048
#define IDC_AUTO_WHITE_BALANCE  1071
#define IDC_AUTO_ACQUIRE        1057
#define IDC_PREVIEW_OVERLAY     1058
#define IDC_AUTO_PLAY_AUDIO     1100
#define IDC_PLAY_AUDIO          1099
// Lies between the still width and height boxes, 1067 and 1069. A new control in either dialog
// must keep clear of 1068.
#define IDC_CAPTURE_TOGGLE      1068

// Format and Resolution dialog (template 131)
#define IDD_FORMAT              131
#define IDC_PREVIEW_FORMAT      1043
#define IDC_STILL_FORMAT        1049
#define IDC_PREVIEW_RES         1046
#define IDC_STILL_RES           1051
#define IDC_PREVIEW_ZOOM        1097
#define IDC_STILL_ZOOM          1098
// The twelve boxes run from 1060 to 1079 with gaps, and 1068 in that range is no size box, so a
// plain range test would not pick them out.
#define IDC_PREVIEW_DEST_W      1060
#define IDC_PREVIEW_DEST_H      1061
#define IDC_PREVIEW_SRC_W       1062
#define IDC_PREVIEW_SRC_H       1063
#define IDC_PREVIEW_AOI_X       1064
#define IDC_PREVIEW_AOI_Y       1066
#define IDC_STILL_DEST_W        1067
#define IDC_STILL_DEST_H        1069
#define IDC_STILL_SRC_W         1072
#define IDC_STILL_SRC_H         1076
#define IDC_STILL_AOI_X         1077
#define IDC_STILL_AOI_Y         1079
#define IDC_APPLY               1103
// IDC_CAPTURE_TOGGLE (1068) is shared with the Camera Controls dialog.
#define IDC_SPIN_PREVIEW_DEST_W 1083
// Height comes before width for the preview sizes (1082 and 1083, 1085 and 1088) but after it for
// the still sizes. A spinner's box can therefore not be derived from its number and needs an
// explicit pairing.
#define IDC_SPIN_PREVIEW_DEST_H 1082
#define IDC_SPIN_PREVIEW_SRC_W  1088
#define IDC_SPIN_PREVIEW_SRC_H  1085
#define IDC_SPIN_PREVIEW_AOI_X  1089
#define IDC_SPIN_PREVIEW_AOI_Y  1090
#define IDC_SPIN_STILL_DEST_W   1091
#define IDC_SPIN_STILL_DEST_H   1092
#define IDC_SPIN_STILL_SRC_W    1093
#define IDC_SPIN_STILL_SRC_H    1094
#define IDC_SPIN_STILL_AOI_X    1095
#define IDC_SPIN_STILL_AOI_Y    1096
