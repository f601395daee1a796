000100 IDENTIFICATION DIVISION.                                         MOVES
000200 PROGRAM-ID. MOVES.
000300 DATA DIVISION.
000400 WORKING-STORAGE SECTION.                                         MOVES
000500 01  REC-IN.
000600     05  FLD-A               PIC X(5).
000700     05  FLD-B               PIC 9(3).                            MOVES
000800 01  REC-OUT.
000900     05  FLD-A               PIC X(5).
001000     05  FLD-B               PIC 9(3).                            MOVES
001100     05  FLD-C               PIC X(10).
001200 PROCEDURE DIVISION.
001300 MAIN-PARA.                                                       MOVES
001400     MOVE CORRESPONDING REC-IN TO REC-OUT
001500     MOVE FLD-A OF REC-IN TO FLD-A OF REC-OUT
001600     MOVE SPACES TO FLD-C                                         MOVES
001700     MOVE ZEROS TO FLD-B OF REC-IN FLD-B OF REC-OUT
001800     MOVE HIGH-VALUES TO FLD-C
001900     MOVE LOW-VALUES TO FLD-C                                     MOVES
002000     MOVE FLD-C (1:2) TO FLD-A IN REC-OUT
002100     MOVE ALL "*" TO FLD-C
002200     GOBACK.                                                      MOVES
