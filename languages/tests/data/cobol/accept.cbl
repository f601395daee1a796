000100 IDENTIFICATION DIVISION.                                         ACCEPT
000200 PROGRAM-ID. ACCEPT1.
000300 DATA DIVISION.
000400 WORKING-STORAGE SECTION.                                         ACCEPT
000500 01  WS-DATE                 PIC 9(6).
000600 01  WS-TIME                 PIC 9(8).
000700 01  WS-DOW                  PIC 9.                               ACCEPT
000800 01  WS-DAY                  PIC 9(5).
000900 01  WS-INPUT                PIC X(20).
001000 PROCEDURE DIVISION.                                              ACCEPT
001100 MAIN-PARA.
001200     ACCEPT WS-DATE FROM DATE
001300     ACCEPT WS-TIME FROM TIME                                     ACCEPT
001400     ACCEPT WS-DOW FROM DAY-OF-WEEK
001500     ACCEPT WS-DAY FROM DAY
001600     ACCEPT WS-INPUT                                              ACCEPT
001700     DISPLAY "DATE " WS-DATE " TIME " WS-TIME UPON CONSOLE
001800     DISPLAY WS-INPUT WITH NO ADVANCING
001900     GOBACK.                                                      ACCEPT
