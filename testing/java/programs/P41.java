public class P41 {
    interface Greeter {
        String name();
        default String greet() { return "hello " + name(); }
    }
    static abstract class Base {
        protected int level = 1;
        public String describe() { return "base" + level; }
        abstract int size();
        public String name() { return "base"; }
    }
    static class Derived extends Base implements Greeter {
        Derived() { level = 2; }
        @Override public String describe() { return "derived/" + super.describe(); }
        int size() { return 3; }
        public String name() { return "derived"; }
        public String greet() { return Greeter.super.greet() + "!"; }
    }
    static final class Leaf extends Derived {
        @Override public String describe() { return "leaf/" + super.describe(); }
    }
    public static void main(String[] args) {
        Base b = new Leaf();
        System.out.println(b.describe());
        System.out.println(b.size());
        System.out.println(((Greeter) b).greet());
        Greeter g = new Derived();
        System.out.println(g.greet());
    }
}
