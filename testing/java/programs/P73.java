public class P73 {
    static class A {
        int x = 1;
        String who() { return "A" + x; }
        static String kind() { return "static A"; }
    }
    static class B extends A {
        int x = 2;
        String who() { return "B" + x + super.x + super.who(); }
        void setBoth(int v) { x = v; super.x = v + 1; }
    }
    public static void main(String[] args) {
        B b = new B();
        System.out.println(b.who());
        b.setBoth(10);
        System.out.println(b.who() + " " + ((A) b).x);
        System.out.println(A.kind());
    }
}
