000100 IDENTIFICATION DIVISION.                                         CONDITIO
000200 PROGRAM-ID. CONDS.
000300 DATA DIVISION.
000400 WORKING-STORAGE SECTION.                                         CONDITIO
000500 01  A                       PIC 9(3) VALUE 1.
000600 01  B                       PIC 9(3) VALUE 2.
000700 01  C                       PIC X(3) VALUE "ABC".                CONDITIO
000800 01  STATUS-CODE             PIC 9 VALUE 0.
000900     88  STATUS-OK           VALUE 0.
001000     88  STATUS-BAD          VALUE 1 THRU 9.                      CONDITIO
001100 PROCEDURE DIVISION.
001200 MAIN-PARA.
001300     IF (A = 1 OR B = 2) AND NOT C = "XYZ"                        CONDITIO
001400         DISPLAY "ONE"
001500     END-IF
001600     IF A IS NUMERIC AND C IS ALPHABETIC                          CONDITIO
001700         DISPLAY "TWO"
001800     END-IF
001900     IF STATUS-OK                                                 CONDITIO
002000         DISPLAY "OK"
002100     ELSE
002200         IF STATUS-BAD DISPLAY "BAD"                              CONDITIO
002300     END-IF
002400     IF A GREATER THAN OR EQUAL TO B OR A NOT = B
002500         CONTINUE                                                 CONDITIO
002600     END-IF
002700     IF A = 1 OR 2 OR 3
002800         DISPLAY "SMALL"                                          CONDITIO
002900     END-IF
003000     GOBACK.
