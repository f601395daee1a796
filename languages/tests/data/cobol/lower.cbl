000100 identification division.                                         LOWER
000200 program-id. lower1.
000300 data division.
000400 working-storage section.                                         LOWER
000500 01  ws-counter              pic 9(4) value zero.
000600 01  ws-limit                pic 9(4) value 10.
000700 procedure division.                                              LOWER
000800 main-para.
000900     perform bump-para until ws-counter >= ws-limit
001000     if ws-counter = ws-limit                                     LOWER
001100         display "reached " ws-counter
001200     end-if
001300     goback.                                                      LOWER
001400 bump-para.
001500     add 1 to ws-counter.
