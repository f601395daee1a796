import java.util.ArrayDeque;
import java.util.Deque;

public class P80 {
    enum State { IDLE, RUNNING, DONE }
    static class Machine {
        private State state = State.IDLE;
        private final Deque<String> log = new ArrayDeque<>();
        void step(String event) {
            switch (state) {
                case IDLE:
                    if (event.equals("start")) state = State.RUNNING;
                    break;
                case RUNNING:
                    if (event.equals("stop")) state = State.DONE;
                    else if (event.equals("reset")) state = State.IDLE;
                    break;
                case DONE:
                    break;
            }
            log.push(event + "->" + state);
        }
    }
    public static void main(String[] args) {
        Machine m = new Machine();
        for (String e : "start tick reset start stop start".split(" ")) m.step(e);
        while (!m.log.isEmpty()) System.out.println(m.log.pollLast());
    }
}
