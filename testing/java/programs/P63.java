public class P63 {
    static int search(int[][] m, int target) {
        int found = -1;
        rows:
        for (int r = 0; r < m.length; r++) {
            int c = 0;
            while (true) {
                if (c >= m[r].length) continue rows;
                if (m[r][c] == target) {
                    found = r * 10 + c;
                    break rows;
                }
                if (m[r][c] > target) break;
                c++;
            }
            System.out.println("row " + r + " stopped at " + c);
        }
        return found;
    }
    public static void main(String[] args) {
        int[][] m = {{1, 3, 5}, {2, 4}, {6, 7, 8}};
        System.out.println(search(m, 4));
        System.out.println(search(m, 9));
        int total = 0;
        int k = 0;
        while (true) {
            k++;
            if (k > 20) break;
            if (k % 2 == 1) continue;
            total += k;
        }
        System.out.println(total);
    }
}
