public class P25 {
    static void fail() { throw new IllegalStateException("stop"); }
    public static void main(String[] args) {
        System.out.println("start");
        fail();
    }
}
