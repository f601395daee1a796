public class P13 {
    static int counter;
    static void bump() { counter = counter + 1; }
    public static void main(String[] args) {
        bump();
        bump();
        bump();
        System.out.println(counter);
    }
}
