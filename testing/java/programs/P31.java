public class P31 {
    static int sumTo(int n) {
        int s = 0;
        int i = 0;
        while (i < n) {
            s += i;
            i++;
        }
        return s;
    }
    static int digits(int n) {
        int count = 0;
        do {
            n /= 10;
            count++;
        } while (n != 0);
        return count;
    }
    static String grid(int rows, int cols) {
        StringBuilder b = new StringBuilder();
        for (int r = 0; r < rows; r++) {
            for (int c = 0; c < cols; c++) {
                if (c == r) continue;
                if (c > 3) break;
                b.append(r * cols + c).append(' ');
            }
            b.append('|');
        }
        return b.toString();
    }
    static int firstPair(int[] a, int target) {
        outer:
        for (int i = 0; i < a.length; i++) {
            for (int j = i + 1; j < a.length; j++) {
                if (a[i] + a[j] == target) {
                    System.out.println("pair " + i + "," + j);
                    break outer;
                }
                if (a[j] < 0) continue outer;
            }
        }
        return -1;
    }
    public static void main(String[] args) {
        System.out.println(sumTo(10));
        System.out.println(digits(12345));
        System.out.println(digits(0));
        System.out.println(grid(3, 6));
        firstPair(new int[] {1, 5, -2, 7, 3}, 8);
        for (int k = 10; k > 0; k -= 3) System.out.print(k + ";");
        System.out.println();
    }
}
