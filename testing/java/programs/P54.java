public class P54 {
    static class Res implements AutoCloseable {
        final String name;
        Res(String name) { this.name = name; System.out.println("open " + name); }
        void use(boolean fail) { if (fail) throw new IllegalStateException("use " + name); System.out.println("use " + name); }
        public void close() { System.out.println("close " + name); }
    }
    static void run(boolean fail) {
        try (Res a = new Res("a"); Res b = new Res("b")) {
            a.use(false);
            b.use(fail);
        } catch (IllegalStateException e) {
            System.out.println("caught " + e.getMessage());
        } finally {
            System.out.println("finally");
        }
    }
    public static void main(String[] args) {
        run(false);
        run(true);
    }
}
