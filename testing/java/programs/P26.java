public class P26 {
    int value;
    P26(int value) { this.value = value; }
    P26 plus(P26 other) { return new P26(value + other.value); }
    public static void main(String[] args) {
        P26 a = new P26(2);
        P26 b = new P26(5);
        System.out.println(a.plus(b).value);
    }
}
