public class P48 {
    static int created;
    static final String PREFIX;
    static {
        int n = 3;
        StringBuilder b = new StringBuilder();
        for (int i = 0; i < n; i++) b.append('#');
        PREFIX = b.toString();
    }
    private final String name;
    private int size = 4;
    private final int[] cells = new int[size];
    P48(String name) {
        this(name, 2);
    }
    P48(String name, int extra) {
        super();
        this.name = name;
        this.size += extra;
        created++;
    }
    P48() {
        this("anon");
    }
    String show() { return PREFIX + name + ":" + size + ":" + cells.length; }
    public static void main(String[] args) {
        System.out.println(new P48("a").show());
        System.out.println(new P48("b", 10).show());
        System.out.println(new P48().show());
        System.out.println(created);
    }
}
