000100 IDENTIFICATION DIVISION.                                         ARITH
000200 PROGRAM-ID. ARITH.
000300 DATA DIVISION.
000400 WORKING-STORAGE SECTION.                                         ARITH
000500 01  NUMS.
000600     05  A                   PIC 9(4) VALUE 10.
000700     05  B                   PIC 9(4) VALUE 3.                    ARITH
000800     05  C                   PIC 9(6).
000900     05  Q                   PIC 9(4).
001000     05  R                   PIC 9(4).                            ARITH
001100     05  D                   PIC S9(4)V99.
001200 PROCEDURE DIVISION.
001300 MAIN-PARA.                                                       ARITH
001400     ADD A TO B
001500     ADD A B GIVING C
001600     ADD 1 TO A B                                                 ARITH
001700     SUBTRACT A FROM B
001800     SUBTRACT 1 FROM A GIVING C
001900     MULTIPLY A BY B                                              ARITH
002000     MULTIPLY A BY B GIVING C ROUNDED
002100     DIVIDE A INTO B
002200     DIVIDE A INTO B GIVING C                                     ARITH
002300     DIVIDE A BY B GIVING Q REMAINDER R
002400     COMPUTE C = A * B + (A - B) / 2
002500     COMPUTE D ROUNDED = A / B                                    ARITH
002600     COMPUTE C = A ** 2
002700     GOBACK.
