public class P17 {
    static class Point { int x; int y; }
    public static void main(String[] args) {
        Point p = new Point();
        p.x = 3;
        p.y = 4;
        System.out.println(p.x * p.x + p.y * p.y);
    }
}
