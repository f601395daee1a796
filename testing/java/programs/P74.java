import java.util.HashMap;
import java.util.Map;

public class P74 {
    static final Map<String, Integer> CODES = new HashMap<>();
    static final int LIMIT;
    static int[] primes = new int[5];
    static {
        CODES.put("a", 1);
        CODES.put("b", 2);
        int found = 0;
        for (int n = 2; found < primes.length; n++) {
            boolean prime = true;
            for (int d = 2; d < n; d++) if (n % d == 0) { prime = false; break; }
            if (prime) primes[found++] = n;
        }
        LIMIT = primes[found - 1] * 10;
    }
    public static void main(String[] args) {
        System.out.println(CODES.get("b") + " " + LIMIT + " " + primes[4]);
    }
}
