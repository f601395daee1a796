000100 IDENTIFICATION DIVISION.                                         CONTROL
000200 PROGRAM-ID. CONTROL1.
000300 DATA DIVISION.
000400 WORKING-STORAGE SECTION.                                         CONTROL
000500 01  X                       PIC 9(3) VALUE 5.
000600 01  Y                       PIC 9(3) VALUE 7.
000700 01  GRADE                   PIC X.                               CONTROL
000800 PROCEDURE DIVISION.
000900 MAIN-PARA.
001000     IF X > Y                                                     CONTROL
001100         DISPLAY "X BIGGER"
001200     ELSE
001300         IF X = Y                                                 CONTROL
001400             DISPLAY "EQUAL"
001500         ELSE
001600             DISPLAY "Y BIGGER"                                   CONTROL
001700         END-IF
001800     END-IF
001900     IF X IS NOT GREATER THAN 10 AND Y LESS THAN 20               CONTROL
002000         MOVE "A" TO GRADE
002100     END-IF
002200     IF X = 1 DISPLAY "ONE" ELSE DISPLAY "OTHER".                 CONTROL
002300     EVALUATE TRUE
002400         WHEN X < 5
002500             MOVE "B" TO GRADE                                    CONTROL
002600         WHEN OTHER
002700             MOVE "C" TO GRADE
002800     END-EVALUATE                                                 CONTROL
002900     GOBACK.
