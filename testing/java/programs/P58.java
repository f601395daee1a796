public class P58 {
    static abstract class Animal { abstract String sound(); }
    static class Dog extends Animal { String sound() { return "woof"; } void fetch() { System.out.println("fetch"); } }
    static class Cat extends Animal { String sound() { return "meow"; } }
    static String describe(Object o) {
        if (o instanceof Dog) {
            ((Dog) o).fetch();
            return "dog:" + ((Animal) o).sound();
        } else if (o instanceof Animal) {
            Animal a = (Animal) o;
            return "animal:" + a.sound();
        } else if (o instanceof String) {
            return "string:" + ((String) o).length();
        }
        return o == null ? "null" : o.getClass().getSimpleName();
    }
    public static void main(String[] args) {
        Object[] things = {new Dog(), new Cat(), "text", 42, null};
        for (Object t : things) System.out.println(describe(t));
        Number n = Integer.valueOf(7);
        System.out.println(n.intValue() + ((Integer) n));
    }
}
