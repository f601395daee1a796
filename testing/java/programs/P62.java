public class P62 {
    public static void main(String[] args) {
        int i = 0;
        int skipped = 0;
        do {
            i++;
            if (i % 3 == 0) {
                skipped++;
                continue;
            }
            System.out.print(i + " ");
        } while (i < 10);
        System.out.println("| " + skipped);
        int n = 100;
        do n -= 7; while (n > 50);
        System.out.println(n);
        int tries = 0;
        boolean done = false;
        while (!done) {
            tries++;
            done = tries * tries > 50;
        }
        System.out.println(tries);
    }
}
