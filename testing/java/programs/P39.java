public class P39 {
    static String classify(int x, int y) {
        String r;
        if (x > 0 && y > 0) {
            r = "first";
        } else if (x < 0 && y > 0) {
            r = "second";
        } else if (x < 0 && y < 0) {
            r = "third";
        } else if (x > 0) {
            r = "fourth";
        } else {
            r = "axis";
        }
        return r + ":" + (x + y);
    }
    static int steps(int n) {
        int s = 0;
        while (n != 1) {
            if (n % 2 == 0) n /= 2;
            else n = 3 * n + 1;
            s++;
        }
        return s;
    }
    public static void main(String[] args) {
        System.out.println(classify(1, 1));
        System.out.println(classify(-1, 1));
        System.out.println(classify(-1, -1));
        System.out.println(classify(1, -1));
        System.out.println(classify(0, 5));
        System.out.println(steps(27));
    }
}
