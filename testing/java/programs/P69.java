import java.util.function.IntSupplier;

public class P69 {
    int field = 3;
    IntSupplier both(int param) {
        final int local = param * 2;
        IntSupplier viaLambda = () -> local + param + field;
        IntSupplier viaClass = new IntSupplier() {
            public int getAsInt() { return viaLambda.getAsInt() * 10 + local; }
        };
        return viaClass;
    }
    public static void main(String[] args) {
        System.out.println(new P69().both(5).getAsInt());
        String greeting = "hi";
        Runnable r = () -> {
            String inner = greeting + "!";
            Runnable nested = () -> System.out.println(inner + greeting.length());
            nested.run();
        };
        r.run();
    }
}
