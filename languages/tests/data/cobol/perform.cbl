000100 IDENTIFICATION DIVISION.                                         PERFORM
000200 PROGRAM-ID. PERFORM1.
000300 DATA DIVISION.
000400 WORKING-STORAGE SECTION.                                         PERFORM
000500 01  I                       PIC 9(3).
000600 01  J                       PIC 9(3).
000700 01  TOTAL                   PIC 9(6) VALUE 0.                    PERFORM
000800 PROCEDURE DIVISION.
000900 MAIN-PARA.
001000     PERFORM INIT-PARA                                            PERFORM
001100     PERFORM STEP-A THRU STEP-B
001200     PERFORM ADD-ONE UNTIL I > 10
001300     PERFORM ADD-ONE UNTIL I > 20 OR TOTAL = 100                  PERFORM
001400     PERFORM ADD-ONE WITH TEST AFTER UNTIL I >= 30
001500     PERFORM ADD-ONE 5 TIMES
001600     PERFORM ADD-ONE VARYING J FROM 1 BY 1 UNTIL J > 3            PERFORM
001700     PERFORM VARYING J FROM 1 BY 1 UNTIL J > 5
001800         ADD J TO TOTAL
001900     END-PERFORM                                                  PERFORM
002000     PERFORM UNTIL I > 40
002100         ADD 1 TO I
002200     END-PERFORM                                                  PERFORM
002300     GOBACK.
002400 INIT-PARA.
002500     MOVE 0 TO I J.                                               PERFORM
002600 STEP-A.
002700     ADD 1 TO TOTAL.
002800 STEP-B.                                                          PERFORM
002900     ADD 2 TO TOTAL.
003000 ADD-ONE.
003100     ADD 1 TO I                                                   PERFORM
003200     ADD I TO TOTAL.
