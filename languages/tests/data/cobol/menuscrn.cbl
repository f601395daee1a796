       IDENTIFICATION DIVISION.
       PROGRAM-ID. MENUSCRN.
      * Main menu with a choice field and colours.
       DATA DIVISION.
       WORKING-STORAGE SECTION.
       01  WS-CHOICE                   PIC 9 VALUE ZERO.
       01  WS-USER                     PIC X(12) VALUE SPACES.
       01  WS-DATE                     PIC 9(8).
       SCREEN SECTION.
       01  MENU-SCREEN BACKGROUND-COLOR 1 FOREGROUND-COLOR 7.
           05  BLANK SCREEN.
           05  LINE 2  COL 30 VALUE "MAIN MENU" REVERSE-VIDEO.
           05  LINE 4  COL 10 VALUE "USER:".
           05  LINE 4  COL 20 PIC X(12) FROM WS-USER.
           05  LINE 6  COL 10 VALUE "1. CUSTOMERS".
           05  LINE 7  COL 10 VALUE "2. ORDERS".
           05  LINE 8  COL 10 VALUE "3. REPORTS".
           05  LINE 9  COL 10 VALUE "9. EXIT".
           05  LINE 11 COL 10 VALUE "CHOICE:".
           05  MENU-CHOICE LINE 11 COL 20 PIC 9 USING WS-CHOICE
               AUTO REQUIRED.
       01  BYE-SCREEN.
           05  BLANK SCREEN.
           05  LINE 12 COL 30 VALUE "GOODBYE" BLINK.
       PROCEDURE DIVISION.
       MAIN-MENU.
           ACCEPT WS-USER FROM ENVIRONMENT "USER"
           ACCEPT WS-DATE FROM DATE YYYYMMDD
           PERFORM UNTIL WS-CHOICE = 9
               DISPLAY MENU-SCREEN
               ACCEPT MENU-SCREEN
               EVALUATE WS-CHOICE
                   WHEN 1 CALL "CUSTSCRN"
                   WHEN 2 CALL "ORDENTRY"
                   WHEN 3 CALL "REPORTS"
                   WHEN OTHER CONTINUE
               END-EVALUATE
           END-PERFORM
           DISPLAY BYE-SCREEN
           STOP RUN.
