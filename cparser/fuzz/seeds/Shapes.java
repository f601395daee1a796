package demo.shapes;

import java.util.List;
import static java.lang.Math.max;

@FunctionalInterface
interface Area { double of(Shape s); }

public sealed interface Shape permits Circle, Square {
    default String label() { return getClass().getSimpleName(); }
}

record Circle(double r) implements Shape { }

final class Square implements Shape {
    private final double side;
    Square(double side) { this.side = side; }
    @Override public String label() { return "square " + side; }
    static <T extends Shape> List<T> keep(List<T> all, int... skip) { return all; }
}

enum Unit {
    CM("cm") { @Override String sign() { return "c"; } }, INCH("in");
    private final String name;
    Unit(String name) { this.name = name; }
    String sign() { return name; }
}

@interface Marker { String value() default ""; }
