public class P51 {
    enum Planet {
        MERCURY(3.303e+23, 2.4397e6),
        EARTH(5.976e+24, 6.37814e6);
        private final double mass;
        private final double radius;
        Planet(double mass, double radius) { this.mass = mass; this.radius = radius; }
        double gravity() { return 6.67300E-11 * mass / (radius * radius); }
    }
    enum Op {
        PLUS("+") { int apply(int a, int b) { return a + b; } },
        TIMES("*") { int apply(int a, int b) { return a * b; } };
        final String symbol;
        Op(String symbol) { this.symbol = symbol; }
        abstract int apply(int a, int b);
    }
    enum Level { LOW, HIGH; Level flip() { return this == LOW ? HIGH : LOW; } }
    public static void main(String[] args) {
        for (Planet p : Planet.values()) System.out.printf("%s %.2f%n", p, p.gravity());
        for (Op o : Op.values()) System.out.println(o.symbol + " " + o.apply(6, 7) + " " + o.name());
        System.out.println(Level.LOW.flip() + " " + Level.valueOf("HIGH").ordinal());
    }
}
