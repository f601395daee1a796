public class P40 {
    static int counter;
    int id;
    int s;
    static int nextId() { return ++counter; }
    int bump() { return ++s; }
    int after() { return s++; }
    public static void main(String[] args) {
        boolean a, b;
        a = b = false;
        System.out.println(a + " " + b);
        int x = 5;
        int y = x = x + 1;
        System.out.println(x + " " + y);
        int[] arr = {1, 2, 3};
        int i = 1;
        arr[i] += 5;
        arr[i++] *= 2;
        System.out.println(arr[0] + " " + arr[1] + " " + arr[2] + " " + i);
        P40 p = new P40();
        p.id = nextId();
        P40 q = new P40();
        q.id = nextId();
        System.out.println(p.id + " " + q.id + " " + counter);
        System.out.println(p.bump() + " " + p.bump() + " " + p.after() + " " + p.s);
        int k = 10;
        int z = k++ + ++k;
        System.out.println(k + " " + z);
        long L = 7;
        long M = L++;
        System.out.println(L + " " + M);
        double d = 1.5;
        d *= 2;
        System.out.println(d);
        p.s += 10;
        System.out.println(p.s);
        counter--;
        System.out.println(counter);
        String t = "a";
        t += "b";
        t += 1;
        System.out.println(t);
    }
}
