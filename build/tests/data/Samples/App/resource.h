// Resource ids of App.rc.
#define IDS_APP_TITLE 101
#define IDS_GREETING 102
