000100 IDENTIFICATION DIVISION.                                         SUBPROG
000200 PROGRAM-ID. SUBPROG.
000300 DATA DIVISION.
000400 WORKING-STORAGE SECTION.                                         SUBPROG
000500 01  CALLS                   PIC 9(4) VALUE 0.
000600 LINKAGE SECTION.
000700 01  LK-A                    PIC X(10).                           SUBPROG
000800 01  LK-B                    PIC 9(4) BINARY.
000900 PROCEDURE DIVISION USING LK-A LK-B.
001000 MAIN-PARA.                                                       SUBPROG
001100     ADD 1 TO CALLS
001200     MOVE "DONE" TO LK-A
001300     GOBACK.                                                      SUBPROG
