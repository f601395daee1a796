public class P60 {
    interface Counter { int next(); }
    static Counter make(int start, int step) {
        class Stepper implements Counter {
            int cur = start;
            public int next() {
                int r = cur;
                cur += step;
                return r;
            }
        }
        return new Stepper();
    }
    public static void main(String[] args) {
        Counter c = make(10, 5);
        System.out.println(c.next() + " " + c.next() + " " + c.next());
        class Local {
            String hello() { return "local " + args.length; }
        }
        System.out.println(new Local().hello());
    }
}
