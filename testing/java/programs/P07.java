public class P07 {
    int count;
    void add(int n) { count = count + n; }
    int get() { return count; }
    public static void main(String[] args) {
        P07 p = new P07();
        p.add(3);
        p.add(4);
        System.out.println(p.get());
    }
}
