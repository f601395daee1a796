public class P29 {
    static int total;
    public static void main(String[] args) {
        int i = 0;
        while (i < 5) {
            total += i;
            i++;
        }
        System.out.println(total);
    }
}
