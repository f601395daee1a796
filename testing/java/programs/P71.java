public class P71 {
    interface Shapes {
        double PI_ISH = 3.14;
        int SIDES = 4;
        static double circle(double r) { return PI_ISH * r * r; }
        double area();
        default String label() { return "shape " + area(); }
    }
    static class Sq implements Shapes {
        public double area() { return SIDES * 1.5; }
    }
    public static void main(String[] args) {
        System.out.println(Shapes.circle(2));
        System.out.println(new Sq().label());
        System.out.println(Shapes.SIDES);
    }
}
